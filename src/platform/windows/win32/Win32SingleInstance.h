#pragma once

#include <string>
#include <string_view>

namespace lumadrop::win32 {

// Holds the session-wide named mutex that marks the running instance for as long as the object lives.
class Win32SingleInstance {
public:
    enum class Status { First, AlreadyRunning, Failed };

    // Per session; a second start finds the first by this exact name.
    static constexpr std::wstring_view kDefaultName = L"Local\\OrvaneStudio.Lumadrop";

    explicit Win32SingleInstance(std::wstring_view name = kDefaultName);
    ~Win32SingleInstance();
    Win32SingleInstance(const Win32SingleInstance&) = delete;
    Win32SingleInstance& operator=(const Win32SingleInstance&) = delete;

    Status status() const { return _status; }
    bool isFirst() const { return _status == Status::First; }

private:
    void* _handle = nullptr;
    Status _status = Status::Failed;
};

} // namespace lumadrop::win32
