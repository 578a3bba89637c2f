// The product and campaign number of this installer.
#pragma once

constexpr int PRODUCT_ID = 4001;
// The same as text, as release.txt's Product line names it.
#define PRODUCT_ID_TEXT "4001"
