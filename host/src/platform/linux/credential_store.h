#pragma once
#include <functional>
#include <optional>
#include <string>

#include "json.h"

namespace qlm {

// The operating system's protected credential store of the signed-in user (Secret Service on Linux, the
// Credential Manager on Windows): one secret per name under the application's service. Answers arrive
// asynchronously on the thread that runs the Qt event loop.
class CredentialStore {
public:
    struct Result {
        bool ok = false;
        // Read: the secret, or none when there is no such entry.
        std::optional<std::string> value;
        std::string error;
    };
    using Done = std::function<void(Result)>;

    explicit CredentialStore(std::string service);

    void read(const std::string& name, Done done) const;
    void write(const std::string& name, const std::string& value, Done done) const;
    // Removing an entry that does not exist succeeds.
    void remove(const std::string& name, Done done) const;

    const std::string& service() const { return service_; }

private:
    std::string service_;
};

// One operation of the "credentials" plug-in: "get" {name} answers the secret or null, "set" {name, value}
// and "delete" {name} answer null. Failures answer an error text that never contains the secret.
void runCredentialOp(const CredentialStore& store, const std::string& op, const Json& args,
                     std::function<void(bool ok, Json value)> done);

}  // namespace qlm
