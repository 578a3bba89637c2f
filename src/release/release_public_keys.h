// The public keys an executable accepts releases from (128 hex digits each, comma-separated; ""
// for unsigned releases). Defined in a translation unit of its own, release_public_keys.cpp, with
// the build's INSTALLER_RELEASE_PUBLIC_KEY: a test executable may link its own definition in front
// of the library and so carry other keys without the rest of the program being compiled again.
#pragma once

const char* ReleasePublicKeys();
