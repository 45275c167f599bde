#pragma once
// The one driver of a user session, and how other copies reach it. The running driver holds the
// mutex below and waits on the events; all of them are named in the session's own namespace
// ("Local\"), so another user's session, or a service, has a driver of its own. No network, no
// window: a copy of plectrel started with --reload or --quit opens them by name.
//
// A mutex and events go when the last handle to them closes, so a driver that ended anyhow
// (a crash included) leaves nothing that would keep the next one from starting.
#include <chrono>

namespace plectrel {

// Held by the running driver for as long as it runs.
inline constexpr const wchar_t* kSessionDriverMutex = L"Local\\plectrel-driver";
// Auto-reset: each SetEvent is one reload, taken between two packets.
inline constexpr const wchar_t* kSessionReloadEvent = L"Local\\plectrel-reload";
// Manual-reset: once set, the driver stops as on Ctrl+C (keys and buttons let go of first).
inline constexpr const wchar_t* kSessionQuitEvent = L"Local\\plectrel-quit";
// Manual-reset: while set, the driver types nothing (Pause typing); reset, it types again.
inline constexpr const wchar_t* kSessionPauseEvent = L"Local\\plectrel-pause";

// How long --quit waits for the driver to end; it ends within a packet's time and its clean-up.
inline constexpr std::chrono::milliseconds kQuitWait{5000};

}  // namespace plectrel
