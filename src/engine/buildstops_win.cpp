// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Stops on Windows: the session ending, and a console's Ctrl+C, Ctrl+Break
// or close, while a build runs.
#include "buildstops.h"

#include <windows.h>

#include <atomic>
#include <thread>

namespace {

constexpr wchar_t WindowClass[] = L"TessaroBuildStops";
// What the console's handler waits for a build to end: the system ends a
// closed console's program after five seconds whatever it does.
constexpr DWORD ConsoleWait = 30000;
// The session's end waits as long; the system shows the program as busy
// meanwhile, and the user may end it.
constexpr DWORD SessionWait = 30000;

// Set once the build under way has ended, cancelled or not. Made once and
// never closed, so a handler that is late never waits on a closed handle.
HANDLE s_ended = nullptr;
std::atomic<bool> s_building = false;

void stopAndWait(std::sig_atomic_t code, DWORD wait)
{
    if (!s_building.load())
        return;
    BuildStops::requestStop(code);
    WaitForSingleObject(s_ended, wait);
}

BOOL WINAPI consoleStop(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        stopAndWait(std::sig_atomic_t(event) + 1, ConsoleWait);
        break;
    default:
        break;
    }
    // The next handler, the system's own, ends the program as it would
    // have.
    return FALSE;
}

LRESULT CALLBACK sessionStop(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_QUERYENDSESSION || (message == WM_ENDSESSION && wParam)) {
        stopAndWait(-1, SessionWait);
        return message == WM_QUERYENDSESSION ? TRUE : 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// A top-level window of its own, never shown, on a thread of its own: the
// program's windows are on the thread that is busy building, and a
// message-only window hears no session end.
struct BuildStops::Session
{
    Session()
    {
        if (!s_ended)
            s_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ResetEvent(s_ended);
        s_building = true;
        SetConsoleCtrlHandler(&consoleStop, TRUE);
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        listener = std::thread([this, ready] { listen(ready); });
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }
    ~Session()
    {
        s_building = false;
        SetEvent(s_ended);
        SetConsoleCtrlHandler(&consoleStop, FALSE);
        PostThreadMessageW(threadId, WM_QUIT, 0, 0);
        listener.join();
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    void listen(HANDLE ready)
    {
        threadId = GetCurrentThreadId();
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = &sessionStop;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = WindowClass;
        RegisterClassW(&windowClass);
        const HWND window = CreateWindowExW(0, WindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                            nullptr, instance, nullptr);
        // The queue exists once the window does: WM_QUIT can be posted.
        MSG message = {};
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        SetEvent(ready);
        while (window && GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (window)
            DestroyWindow(window);
    }

    DWORD threadId = 0;
    std::thread listener;
};

BuildStops::BuildStops()
{
    // An outer build already hears the stops.
    if (s_building.load())
        return;
    s_stop = 0;
    m_session = std::make_unique<Session>();
}

BuildStops::~BuildStops() = default;
