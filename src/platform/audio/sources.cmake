# Sources of audio.
