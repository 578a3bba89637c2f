// Where each remote file comes from and where its local copy goes, and which download host is
// used. Strings are joined as they stand: only the separators shown are added.
//
//   release description  serverUrl + "/update.ini"               stagingDir + "\update.ini"
//   release folder       serverUrl + "/" + Folder (or "" without Folder)
//   file list            downloadUrl + "/md5.txt"                 stagingDir + "\md5.txt"
//   product file         downloadUrl + escaped path (see below)    stagingDir + path
//   installed file                                                installDir + path
//   server configuration                                          installDir + "/server.ini"
//   version record                                                folder + "\version.ini"
#pragma once

#include <functional>
#include <string>

// The base URL of a host setting: the setting itself when it begins with "https://" or "http://"
// (in any letter case), else "http://" + the setting. No trailing slash is added.
std::string HostBaseUrl(const std::string& hostSetting);

// HostBaseUrl(the primary download host) + "/zentrix/update", no trailing slash.
std::string DefaultServerUrl();

std::string ReleaseDescriptionUrl(const std::string& serverUrl);
std::string ReleaseDescriptionPath(const std::string& stagingDir);
std::string DownloadUrlFor(const std::string& serverUrl, const std::string& folder);
std::string FileListUrl(const std::string& downloadUrl);
std::string FileListPath(const std::string& stagingDir);
// downloadUrl + the list path with each separator ("\" or "/", GBK-aware) turned into "/" and
// every other byte but letters, digits and "-._~" written as %XX: "#", "%", "?", blanks and GBK
// characters reach the server as the name's own bytes, which it decodes back. What is added is
// pure ASCII, so the URL normalisation before the request changes nothing in it.
std::string ProductFileUrl(const std::string& downloadUrl, const std::string& relativePath);
std::string LocalFilePath(const std::string& folder, const std::string& relativePath);
std::string ServerConfigPath(const std::string& installDir);
std::string VersionRecordPath(const std::string& folder);

// serverUrl with every occurrence of primaryHost (exact, case-sensitive) replaced by
// secondaryHost. When either host setting names its scheme, their base URLs (HostBaseUrl) stand
// for them, so that a switch between an HTTPS and an HTTP host switches the scheme too. The
// two-argument form uses the build's download hosts.
std::string SecondaryHostUrl(const std::string& serverUrl, const std::string& primaryHost,
                             const std::string& secondaryHost);
std::string SecondaryHostUrl(const std::string& serverUrl);

// The host fallback of one manifest step: fetchFrom(base URL) is tried with serverUrl and, when
// that fails, once with SecondaryHostUrl(serverUrl). On success serverUrl becomes the base that
// worked, so a switch to the secondary host is never undone; when both fail it is unchanged.
// Blocks for as long as fetchFrom does.
bool FetchWithHostFallback(std::string& serverUrl, const std::function<bool(const std::string&)>& fetchFrom,
                           const std::string& primaryHost, const std::string& secondaryHost);
bool FetchWithHostFallback(std::string& serverUrl, const std::function<bool(const std::string&)>& fetchFrom);
