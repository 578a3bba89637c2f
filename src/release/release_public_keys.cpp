/*
 * Supplies the build's release key setting.
 */
#include "release/release_public_keys.h"

#include "installer_config.h"

const char* ReleasePublicKeys() { return INSTALLER_RELEASE_PUBLIC_KEY; }
