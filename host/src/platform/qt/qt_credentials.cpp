/*
 * Registers three plug-in operations that pass their arguments and completion callback to one
 * shared credential store.
 */
#include "qt_credentials.h"

#include "app_config.h"
#include "credential_store.h"
#include "qt_app.h"

namespace qlm {

void registerCredentialPlugin(QtApp& app) {
    // The capability lets only the main window reach these.
    static const CredentialStore store(AppIdentity::identifier);
    // Being static, the store outlives this call, so the registered lambdas can use it without
    // capturing it.
    for (const char* name : {"get", "set", "delete"}) {
        app.plugins().addOp("credentials", name,
                            [op = std::string(name)](PluginCall& call, std::function<void(bool, Json)> done) {
                                runCredentialOp(store, op, call.args, std::move(done));
                            });
    }
}

}  // namespace qlm
