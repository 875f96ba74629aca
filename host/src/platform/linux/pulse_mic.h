#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mic_system.h"

struct pa_mainloop;
struct pa_context;
struct pa_operation;

namespace qlm {

// One blocking connection to the PulseAudio server (PipeWire's pulse server too), owned by one thread.
// Never starts a server of its own.
class PulseConnection {
public:
    // Throws CommandError "pa_context_connect: {cause}" when no server answers.
    explicit PulseConnection(const std::string& clientName);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_context* context() const { return context_; }
    // Runs the loop until `op` ends; false when it was cancelled or the connection broke. Takes `op` over.
    bool wait(pa_operation* op);
    // The server's text for the last failure of this connection.
    std::string lastError() const;

private:
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

// The capture sources of the PulseAudio server: every source except the monitors of sinks, named by their
// descriptions; the server's default source is the default device.
std::unique_ptr<AudioEndpoints> openPulseEndpoints();

// Starts the first of the usual sound settings tools that is installed; throws CommandError when none starts.
void openLinuxSoundSettings();

}  // namespace qlm
