/*
 * Lets host code run in tests without a window system: FakeApp hands out FakeWindow objects by
 * label, and both keep what was done to them for the test to read. Operations that change a window
 * go through run(), which records the attempt and then fails or applies it; queries that can fail
 * go through check(), which records nothing. Only the emitted list is locked, so windows and flags
 * should be set up before other threads start.
 */
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_handle.h"

// A window that records the operations done on it, in order, and fails the ones it is told to.
class FakeWindow : public qlm::WindowHandle {
public:
    explicit FakeWindow(std::string label) : label_(std::move(label)) {}

    std::vector<std::string> ops;
    // Operations that throw. "set_size" fails every resize, "set_size:800x600" only that one;
    // queries match by plain name, such as "outer_size".
    std::set<std::string> failing;
    bool visible = true, minimized = false, maximized = false;
    qlm::PhysicalSize size{1440, 900};
    // Empty stands for a window on no known monitor; scaleFactor() then answers 1.0.
    std::optional<qlm::MonitorInfo> monitor;
    std::vector<qlm::Size> minSizes;
    std::uintptr_t handle = 42;

    std::string label() const override { return label_; }
    void show() override {
        run("show", [&] { visible = true; });
    }
    void hide() override {
        run("hide", [&] { visible = false; });
    }
    void unminimize() override {
        run("unminimize", [&] { minimized = false; });
    }
    void setFocus() override { run("set_focus"); }
    bool isVisible() const override { return visible; }
    bool isMinimized() const override {
        check("is_minimized");
        return minimized;
    }
    bool isMaximized() const override {
        check("is_maximized");
        return maximized;
    }
    void maximize() override {
        run("maximize", [&] { maximized = true; });
    }
    void minimize() override {
        run("minimize", [&] { minimized = true; });
    }
    void setAlwaysOnTop(bool on) override { run(on ? "always_on_top:on" : "always_on_top:off"); }
    qlm::PhysicalSize outerSize() const override {
        check("outer_size");
        return size;
    }
    void setSize(qlm::PhysicalSize s) override {
        run("set_size:" + std::to_string(s.width) + "x" + std::to_string(s.height), [&] { size = s; });
    }
    void setMinSize(qlm::Size s) override {
        run("set_min_size", [&] { minSizes.push_back(s); });
    }
    std::optional<qlm::MonitorInfo> currentMonitor() const override {
        check("current_monitor");
        return monitor;
    }
    double scaleFactor() const override { return monitor ? monitor->scaleFactor : 1.0; }
    std::uintptr_t nativeId() const override {
        check("native_id");
        return handle;
    }

private:
    void check(const std::string& op) const {
        if (failing.count(op)) throw std::runtime_error(op + " failed");
    }
    // A default argument takes no part in template deduction, so Fn needs its own default for
    // calls that pass no function.
    template <typename Fn = void (*)()>
    void run(
        const std::string& op, Fn fn = [] {}) {
        // Without a colon, find gives npos and the key is the whole text.
        const std::string key = op.substr(0, op.find(':'));
        // Recorded before the failure test, so a test can see attempts that threw; the window's
        // state changes only on success.
        ops.push_back(op);
        if (failing.count(key) || failing.count(op)) throw std::runtime_error(op + " failed");
        fn();
    }
    std::string label_;
};

struct Emitted {
    std::string event;
    qlm::Json payload;
    bool operator==(const Emitted&) const = default;
};

// An application with windows by label that records emitted events and the exit code. Thread-safe for
// emits, since deep-link batches may come from any thread.
class FakeApp : public qlm::AppHandle {
public:
    std::map<std::string, std::unique_ptr<FakeWindow>> owned;
    std::optional<int> exitCode;
    bool emitFails = false;
    bool tray = true;

    // Adding a label again destroys the earlier window, so references and pointers to it become
    // invalid.
    FakeWindow& add(const std::string& label) {
        auto& w = owned[label];
        w = std::make_unique<FakeWindow>(label);
        return *w;
    }
    std::vector<Emitted> emitted() const {
        std::lock_guard guard(lock_);
        return emitted_;
    }

    void emitAll(const std::string& event, const qlm::Json& payload) override {
        // Throws before anything is recorded, so a failed emit leaves no entry.
        if (emitFails) throw std::runtime_error("emit failed");
        std::lock_guard guard(lock_);
        emitted_.push_back({event, payload});
    }
    qlm::WindowHandle* window(const std::string& label) override {
        auto it = owned.find(label);
        return it == owned.end() ? nullptr : it->second.get();
    }
    // The map orders windows by label, not by when they were added.
    std::vector<qlm::WindowHandle*> windows() override {
        std::vector<qlm::WindowHandle*> out;
        for (auto& [label, w] : owned) out.push_back(w.get());
        return out;
    }
    // Only notes the code and returns, so the caller's code keeps running; a later call overwrites
    // the code.
    void exit(int code) override { exitCode = code; }
    // Runs at once on the calling thread, so the work is finished on return and a caller must not
    // hold a lock that fn takes.
    void runOnMain(std::function<void()> fn) override { fn(); }
    bool trayAvailable() const override { return tray; }

private:
    mutable std::mutex lock_;
    std::vector<Emitted> emitted_;
};
