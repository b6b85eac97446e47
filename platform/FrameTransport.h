#pragma once
// How finished frames reach the display.

// Called before the QApplication exists. On X11, frames go to the server through the
// connection rather than through shared memory: with shared memory Qt waits for the server
// before painting over pixels it sent in the last frame, a round trip that wakes the program
// three times for every step of a falling piece. The game's frames are a few tiles, which the
// connection carries at no cost. A value the user has set is left alone.
void SendFramesThroughTheConnection();
