// uninstal.exe of the sample product: the installer only links to it and registers it, so the
// stand-in does nothing and ends at once.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
