// The product and campaign number of this installer.
#pragma once

constexpr int PRODUCT_ID = 4001;
