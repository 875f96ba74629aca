#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "json.h"

namespace qlm::update {

// A release version: numeric parts ("3.44.0"), an optional pre-release after "-" ("3.44.0-beta.2") and
// build metadata after "+", which does not take part in the order.
struct Version {
    std::vector<unsigned long> numbers;
    std::vector<std::string> pre;
};

std::optional<Version> parseVersion(const std::string& text);
// Negative, zero or positive as `a` is older than, the same as or newer than `b`. Throws std::invalid_argument
// for a text that is no version.
int compareVersions(const std::string& a, const std::string& b);

// One release as the update server offers it for one platform. The manifest is a JSON object with
// `version`, `notes` (release notes, optional), `pub_date` (optional), `mandatory` (optional) and
// `platforms`: an object keyed "TARGET-ARCH" (such as "linux-x86_64") whose values carry the artifact's
// `url` and its Base64-wrapped `signature`.
struct Release {
    std::string version;
    std::string notes;
    std::string date;
    std::string url;
    std::string signature;
    Json raw;
};

// Parses the server's answer for `platform`; throws std::runtime_error with a readable cause.
Release parseManifest(const std::string& body, const std::string& platform);

// Fills the endpoint's {{target}}, {{arch}} and {{current_version}} placeholders.
std::string expandEndpoint(std::string endpoint, const std::string& target, const std::string& arch,
                           const std::string& currentVersion);

// Update traffic goes over HTTPS; plain HTTP only to this machine's loopback address (the test server).
bool transportAllowed(const std::string& url);

// The certificate keys (Base64 SHA-256 of each key's SubjectPublicKeyInfo) that the engine's flags tell the
// web view to accept (--ignore-certificate-errors-spki-list=K1,K2): the stand-in's own certificate in the
// demo. A debug build's updater trusts exactly those as well, so that it reaches the same server.
std::vector<std::string> trustedKeyHashes(const std::string& engineFlags);

}  // namespace qlm::update
