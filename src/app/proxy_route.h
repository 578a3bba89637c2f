// The /PROXY= switch: the route every request of the run takes, the window's and the silent
// install's alike.
#pragma once

#include <string>

// "" leaves the account's own internet settings in charge. "host:port" sends every request through
// that proxy. "system" (any case) takes the machine's WinHTTP setting, as "netsh winhttp set proxy"
// makes it: the account a deployment tool runs as (SYSTEM) usually has no internet settings of its
// own. Logs the route. Call before any transfer starts.
void ApplyProxySwitch(const std::string& proxy);
