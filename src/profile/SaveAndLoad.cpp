namespace hd {}
