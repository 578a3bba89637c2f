// The product's campaign file, <install folder>\data\productid.xml.
#pragma once

#include <string>

// Writes the file for this installer's PRODUCT_ID, replacing any earlier one and creating the
// data folder. Silent when the file cannot be written: false then.
bool WriteProductIdXml(const std::string& installDir);

// The campaign number in the file at path; empty when the file is missing, unreadable or lacks
// either tag.
std::string ReadCampaignId(const std::string& path);
