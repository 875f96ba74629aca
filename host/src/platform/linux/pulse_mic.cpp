/*
 * Implements the microphone interfaces on PulseAudio's asynchronous API and makes it look
 * synchronous. PulseConnection owns a main loop and a context; a request yields an operation, and
 * wait runs the loop on the calling thread until the callback has filled a local variable of the
 * caller. PulseEndpoints owns the connection, while the sources and volumes it leads to hold only
 * references, so they must be gone before it is. Sources are listed once, but mute and volume are
 * fetched again by index on each read.
 */
#include "pulse_mic.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "app_config.h"
#include "command_error.h"

namespace qlm {

PulseConnection::PulseConnection(const std::string& clientName) {
    loop_ = pa_mainloop_new();
    if (!loop_) throw CommandError("pa_mainloop_new: out of memory");
    context_ = pa_context_new(pa_mainloop_get_api(loop_), clientName.c_str());
    if (!context_) {
        pa_mainloop_free(loop_);
        throw CommandError("pa_context_new: out of memory");
    }
    // The destructor does not run when a constructor throws, so both objects are released by hand.
    // The error text is taken first because it is read from the context.
    auto fail = [this]() {
        const std::string text = "pa_context_connect: " + lastError();
        pa_context_unref(context_);
        pa_mainloop_free(loop_);
        throw CommandError(text);
    };
    // A poll of the microphone must not bring up a sound server that the user does not run.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) fail();
    // Connecting goes on in the background, so the loop is run, blocking for events, until the
    // context is ready. A failed or terminated context, or an error from the loop, ends the
    // attempt.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(state) || pa_mainloop_iterate(loop_, 1, nullptr) < 0) {
            pa_context_disconnect(context_);
            fail();
        }
    }
}

PulseConnection::~PulseConnection() {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    // The context works through this loop's API, so the loop is freed last.
    pa_mainloop_free(loop_);
}

// Takes over the reference to `op`; null means that the request could not be issued. True says
// only that the operation ran to its end, so callers also check what their callback recorded.
bool PulseConnection::wait(pa_operation* op) {
    if (!op) return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
        if (pa_mainloop_iterate(loop_, 1, nullptr) < 0) {
            // Cancelling keeps the callback from running later with a pointer to a caller's
            // variable that is gone. The state is then no longer DONE, so this returns false.
            pa_operation_cancel(op);
            break;
        }
    }
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return done;
}

std::string PulseConnection::lastError() const {
    return pa_strerror(pa_context_errno(context_));
}

namespace {

struct SourceInfo {
    std::uint32_t index = PA_INVALID_INDEX;
    std::optional<std::string> description;
    bool monitor = false;
    bool muted = false;
    pa_cvolume volume{};
};

// PulseAudio's structure and its strings are valid only during the callback, so what is needed is
// copied out.
SourceInfo copyInfo(const pa_source_info& i) {
    SourceInfo s;
    s.index = i.index;
    if (i.description) s.description = i.description;
    s.monitor = i.monitor_of_sink != PA_INVALID_INDEX;
    s.muted = i.mute != 0;
    s.volume = i.volume;
    return s;
}

struct SourceQuery {
    std::vector<SourceInfo> sources;
    bool failed = false;
};

// Called once for each source with eol 0, then once with a positive eol at the end of the list; a
// negative eol reports an error.
void collectSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* q = static_cast<SourceQuery*>(userdata);
    if (eol < 0) q->failed = true;
    if (eol == 0 && info) q->sources.push_back(copyInfo(*info));
}

void noteSuccess(pa_context*, int success, void* userdata) {
    *static_cast<bool*>(userdata) = success != 0;
}

SourceInfo sourceByIndex(PulseConnection& c, std::uint32_t index) {
    SourceQuery q;
    const bool done = c.wait(pa_context_get_source_info_by_index(c.context(), index, collectSource, &q));
    // A completed operation can still carry an error, for example when the device was unplugged
    // after it was listed, so all three conditions are checked before front().
    if (!done || q.failed || q.sources.empty())
        throw CommandError("pa_context_get_source_info_by_index: " + c.lastError());
    return q.sources.front();
}

class PulseVolume : public EndpointVolume {
public:
    PulseVolume(PulseConnection& c, std::uint32_t index) : c_(c), index_(index) {}

    void setMute(bool muted) override {
        bool ok = false;
        // `ok` starts as false, so a request that was never answered cannot pass for a success.
        if (!c_.wait(pa_context_set_source_mute_by_index(c_.context(), index_, muted ? 1 : 0, noteSuccess, &ok)) || !ok)
            throw CommandError("pa_context_set_source_mute_by_index: " + c_.lastError());
    }

    bool getMute() override { return sourceByIndex(c_, index_).muted; }

    // The loudest channel relative to the normal volume, as the system's mixers show it; a software boost
    // above the normal volume reads as full volume.
    float getMasterVolumeScalar() override {
        const SourceInfo s = sourceByIndex(c_, index_);
        // PA_VOLUME_NORM is 65536: a loudest channel of 32768 gives 0.5, and a boosted 98304 gives
        // 1.5, which is capped to 1.0.
        const double scalar = static_cast<double>(pa_cvolume_max(&s.volume)) / PA_VOLUME_NORM;
        return static_cast<float>(std::min(scalar, 1.0));
    }

    // Scales every channel so that the loudest one lands on the volume, keeping the balance.
    void setMasterVolumeScalar(float volume) override {
        // The current channel volumes are needed because the scaling works from their ratio.
        SourceInfo s = sourceByIndex(c_, index_);
        const double clamped = std::clamp(static_cast<double>(volume), 0.0, 1.0);
        // For 0.8 the target is 52429. Channels at 16384 and 32768 become about 26214 and 52429,
        // still one to two. If all channels are at zero there is no ratio to keep, and each is set
        // to the target.
        pa_cvolume_scale(&s.volume, static_cast<pa_volume_t>(std::lround(clamped * PA_VOLUME_NORM)));
        bool ok = false;
        if (!c_.wait(pa_context_set_source_volume_by_index(c_.context(), index_, &s.volume, noteSuccess, &ok)) || !ok)
            throw CommandError("pa_context_set_source_volume_by_index: " + c_.lastError());
    }

private:
    // Not owned: the PulseEndpoints that led to this object must still be alive.
    PulseConnection& c_;
    std::uint32_t index_;
};

class PulseSource : public CaptureEndpoint {
public:
    PulseSource(PulseConnection& c, SourceInfo info) : c_(c), info_(std::move(info)) {}
    std::optional<std::string> friendlyName() override { return info_.description; }
    std::unique_ptr<EndpointVolume> openVolume() override { return std::make_unique<PulseVolume>(c_, info_.index); }

private:
    PulseConnection& c_;
    // A snapshot from the moment of listing. Only its name and index are used from here on;
    // PulseVolume fetches the mute and volume itself.
    SourceInfo info_;
};

class PulseEndpoints : public AudioEndpoints {
public:
    // Connects at once, so creating this object throws CommandError when no sound server can be
    // reached.
    PulseEndpoints() : c_(AppIdentity::productName) {}

    std::unique_ptr<CaptureEndpoint> defaultCapture() override {
        std::optional<std::string> name;
        auto onInfo = [](pa_context*, const pa_server_info* i, void* userdata) {
            if (i && i->default_source_name)
                *static_cast<std::optional<std::string>*>(userdata) = i->default_source_name;
        };
        // The server gives only the default source's name, so a second request fetches its
        // details. A failure in either step answers none instead of throwing.
        if (!c_.wait(pa_context_get_server_info(c_.context(), onInfo, &name)) || !name || name->empty()) return nullptr;
        SourceQuery q;
        if (!c_.wait(pa_context_get_source_info_by_name(c_.context(), name->c_str(), collectSource, &q)) || q.failed ||
            q.sources.empty())
            return nullptr;
        // With no microphone the server may name a sink's monitor as its default source: that is no capture device.
        if (q.sources.front().monitor) return nullptr;
        return std::make_unique<PulseSource>(c_, q.sources.front());
    }

    std::vector<std::unique_ptr<CaptureEndpoint>> activeCaptures() override {
        SourceQuery q;
        if (!c_.wait(pa_context_get_source_info_list(c_.context(), collectSource, &q)) || q.failed)
            throw CommandError("pa_context_get_source_info_list: " + c_.lastError());
        std::vector<std::unique_ptr<CaptureEndpoint>> out;
        // Monitors play back what a sink outputs and are not microphones, so they are left out, as
        // in defaultCapture.
        for (SourceInfo& s : q.sources)
            if (!s.monitor) out.push_back(std::make_unique<PulseSource>(c_, std::move(s)));
        return out;
    }

private:
    PulseConnection c_;
};

}  // namespace

std::unique_ptr<AudioEndpoints> openPulseEndpoints() {
    return std::make_unique<PulseEndpoints>();
}

MicPlatform systemMicPlatform() {
    // openPulseEndpoints runs anew for each call, so each one gets its own connection and main
    // loop, and calls on different threads share neither.
    return {openPulseEndpoints, openLinuxSoundSettings};
}

}  // namespace qlm
