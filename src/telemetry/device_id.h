// The machine's device identifier sent with the statistics.
#pragma once

#include <string>

// Blocks briefly on the registry and the network adapter list; user-interface thread.
std::string GetDeviceId();
