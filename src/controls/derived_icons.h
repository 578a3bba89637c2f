// Icons derived from another icon for a button's out face: a grey copy and a darker copy.
//
// The new icon has the source's size, hotspot and mask (and its alpha, when it has one); only
// the colours change, and black pixels stay black. The caller owns the result; null when the
// source cannot be read or the copy cannot be made. User-interface thread only.
#pragma once

#include <windows.h>

HICON MakeGreyIcon(HICON icon);
HICON MakeDarkerIcon(HICON icon);
