# Tests of audio.
