// The capture devices through Core Audio: COM in the multithreaded apartment of the calling pool thread,
// one enumerator per call, every object released before the call returns.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <objbase.h>
#include <propvarutil.h>
#include <shellapi.h>
// Defines the property key in this unit instead of needing it from a library: initguid.h must come first,
// or the key is only declared and the link fails.
#include <initguid.h>
// (apart, so that sorting the includes keeps this order)
#include <functiondiscoverykeys_devpkey.h>

#include <cstdio>
#include <string>

#include "command_error.h"
#include "mic_system.h"

namespace qlm {

namespace {

// Owns one reference to a COM object.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { reset(); }
    // Copying is ruled out because two owners of one counted reference would both release it; a
    // move empties its source for the same reason.
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ComRef& operator=(ComRef&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    // Leaves the pointer null, so that a second reset or the destructor does not release the
    // object again.
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    // For calls that return an object through an out parameter. The held reference is released
    // first, since the callee overwrites the pointer and the old object would leak.
    T** put() {
        reset();
        return &p_;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// In strict mode text that is not valid UTF-16, such as a lone surrogate, gives an empty string;
// otherwise the bad unit becomes a replacement character. An empty result in strict mode therefore
// does not tell a failure from empty input.
std::string utf8(const wchar_t* text, int length, bool strict) {
    if (length == 0) return std::string();
    const DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
    const int n = WideCharToMultiByte(CP_UTF8, flags, text, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, flags, text, length, out.data(), n, nullptr, nullptr);
    return out;
}

// "{message} (0xXXXXXXXX)": the system's message for the code, or the code alone when it has none.
std::string hresultText(HRESULT hr) {
    // Ten characters and the terminator fit, for example 0x80070005.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    wchar_t* buffer = nullptr;
    const DWORD len =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message;
    if (len > 0 && buffer) message = utf8(buffer, static_cast<int>(len), false);
    if (buffer) LocalFree(buffer);
    while (!message.empty() &&
           (message.back() == '\r' || message.back() == '\n' || message.back() == ' ' || message.back() == '\t'))
        message.pop_back();
    if (message.empty()) return code;
    return message + " (" + code + ")";
}

[[noreturn]] void fail(const char* call, HRESULT hr) {
    throw CommandError(std::string(call) + ": " + hresultText(hr));
}

// Only failure codes throw. Success codes other than S_OK pass, such as the S_FALSE that SetMute
// returns when the state was already the wanted one.
void check(const char* call, HRESULT hr) {
    if (FAILED(hr)) fail(call, hr);
}

// Gives nullopt when the name can't be read or isn't valid UTF-16, and an empty string when the
// device has a name of no characters. Nothing here throws a CommandError, so one unreadable name
// need not end a listing.
std::optional<std::string> endpointFriendlyName(IMMDevice* device) {
    ComRef<IPropertyStore> store;
    if (FAILED(device->OpenPropertyStore(STGM_READ, store.put()))) return std::nullopt;
    PROPVARIANT value;
    PropVariantInit(&value);
    if (FAILED(store->GetValue(PKEY_Device_FriendlyName, &value))) return std::nullopt;
    wchar_t* wide = nullptr;
    // The text is a separate allocation, so the property value can be cleared right away; the text
    // itself is freed with CoTaskMemFree once converted.
    const HRESULT converted = PropVariantToStringAlloc(value, &wide);
    PropVariantClear(&value);
    if (FAILED(converted) || !wide) return std::nullopt;
    const int length = lstrlenW(wide);
    std::optional<std::string> name;
    // The empty name is handled apart, and the measuring call below tests the conversion first,
    // because utf8 returns an empty string for both empty and invalid text.
    if (length == 0) {
        name = std::string();
    } else if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, length, nullptr, 0, nullptr, nullptr) > 0) {
        name = utf8(wide, length, true);
    }
    CoTaskMemFree(wide);
    return name;
}

// Turns the volume interface's result codes into CommandError through check, so callers see either
// a value or an exception that names the failed call.
class CoreAudioVolume : public EndpointVolume {
public:
    explicit CoreAudioVolume(ComRef<IAudioEndpointVolume> v) : v_(std::move(v)) {}

    // The null argument is the event context, the tag that change notifications carry; none is set
    // here.
    void setMute(bool muted) override { check("SetMute", v_->SetMute(muted ? TRUE : FALSE, nullptr)); }

    bool getMute() override {
        BOOL muted = FALSE;
        check("GetMute", v_->GetMute(&muted));
        return muted != 0;
    }

    float getMasterVolumeScalar() override {
        float level = 0.0f;
        check("GetMasterVolumeLevelScalar", v_->GetMasterVolumeLevelScalar(&level));
        return level;
    }

    // The scale runs from 0.0 to 1.0. Nothing is clamped here: the system refuses a value outside
    // that range, and check turns the refusal into an exception.
    void setMasterVolumeScalar(float volume) override {
        check("SetMasterVolumeLevelScalar", v_->SetMasterVolumeLevelScalar(volume, nullptr));
    }

private:
    ComRef<IAudioEndpointVolume> v_;
};

class CoreAudioEndpoint : public CaptureEndpoint {
public:
    explicit CoreAudioEndpoint(ComRef<IMMDevice> d) : d_(std::move(d)) {}

    std::optional<std::string> friendlyName() override { return endpointFriendlyName(d_.get()); }

    // Activates the interface anew on each call. The result holds its own reference and does not
    // need this endpoint to stay alive, but it must be released before the owning
    // CoreAudioEndpoints ends COM on the thread.
    std::unique_ptr<EndpointVolume> openVolume() override {
        ComRef<IAudioEndpointVolume> volume;
        check("IAudioEndpointVolume", d_->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                                                   reinterpret_cast<void**>(volume.put())));
        return std::make_unique<CoreAudioVolume>(std::move(volume));
    }

private:
    ComRef<IMMDevice> d_;
};

// Ties the COM initialisation of a thread to the life of the enumerator. CoUninitialize acts on
// the thread that calls it, so an object must be created and destroyed on the same thread, after
// the endpoints and volumes obtained from it are gone.
class CoreAudioEndpoints : public AudioEndpoints {
public:
    CoreAudioEndpoints() {
        // Balanced in the destructor when it took; a thread already in another apartment still runs the calls.
        comInitialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        const HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                            __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(enumerator_.put()));
        if (FAILED(hr)) {
            // A constructor that throws gets no destructor call, so COM has to be closed here
            // before fail throws.
            release();
            fail("MMDeviceEnumerator", hr);
        }
    }
    ~CoreAudioEndpoints() override { release(); }

    // Null stands for no default device and for a failed lookup alike; unlike activeCaptures, this
    // does not throw a CommandError for it.
    std::unique_ptr<CaptureEndpoint> defaultCapture() override {
        ComRef<IMMDevice> device;
        if (FAILED(enumerator_->GetDefaultAudioEndpoint(eCapture, eConsole, device.put())) || !device) return nullptr;
        return std::make_unique<CoreAudioEndpoint>(std::move(device));
    }

    std::vector<std::unique_ptr<CaptureEndpoint>> activeCaptures() override {
        ComRef<IMMDeviceCollection> collection;
        check("EnumAudioEndpoints", enumerator_->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, collection.put()));
        UINT count = 0;
        check("GetCount", collection->GetCount(&count));
        std::vector<std::unique_ptr<CaptureEndpoint>> out;
        for (UINT i = 0; i < count; ++i) {
            ComRef<IMMDevice> device;
            // A device that can't be fetched is left out and the rest are still listed, so the
            // result may be shorter than count.
            if (FAILED(collection->Item(i, device.put())) || !device) continue;
            out.push_back(std::make_unique<CoreAudioEndpoint>(std::move(device)));
        }
        return out;
    }

private:
    // The enumerator goes first, since releasing a COM object after CoUninitialize may call into
    // an unloaded library. Clearing the flag keeps a repeated call from uninitialising twice.
    void release() {
        enumerator_.reset();
        if (comInitialised_) CoUninitialize();
        comInitialised_ = false;
    }

    bool comInitialised_ = false;
    ComRef<IMMDeviceEnumerator> enumerator_;
};

std::unique_ptr<AudioEndpoints> openCoreAudioEndpoints() {
    return std::make_unique<CoreAudioEndpoints>();
}

// The Sound page of the Settings app, through the system's handler for its URI.
void openWindowsSoundSettings() {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", L"ms-settings:sound", nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success by a value above 32; smaller ones are error codes, not real
    // handles.
    if (result > 32) return;
    const DWORD error = GetLastError();
    // The thread's last error is preferred, and the returned value stands in when that is zero: a
    // result of 2 becomes 0x80070002, the code for a file not found.
    throw CommandError(hresultText(HRESULT_FROM_WIN32(error != 0 ? error : static_cast<DWORD>(result))));
}

}  // namespace

// Hands over the two functions without calling them, so COM is not touched until a caller opens
// the endpoints.
MicPlatform systemMicPlatform() {
    return {openCoreAudioEndpoints, openWindowsSoundSettings};
}

}  // namespace qlm
