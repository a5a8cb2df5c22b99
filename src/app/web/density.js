// The canvas is drawn at the device's pixel density up to a number of pixels that a software WebGL
// (a browser without a GPU, measured here) still draws sixty times a second; beyond, the browser
// scales the picture up. SDL asks this at the start and at each resize; touches are mapped through the
// canvas' size on the page, whatever its pixels.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio__sig: "d",
  emscripten_get_device_pixel_ratio: function() {
    var maxDrawnPixels = 1024 * 768;
    var device = (typeof devicePixelRatio == "number" && devicePixelRatio) || 1;
    var cap = Math.sqrt(maxDrawnPixels / Math.max(1, innerWidth * innerHeight));
    return Math.max(1, Math.min(device, cap));
  }
});
