#pragma once

#include <string>
#include <string_view>

namespace lumadrop {

// Holds the session-wide named mutex that marks the running instance for as long as the object lives.
class WinSingleInstance {
public:
    enum class Status { First, AlreadyRunning, Failed };

    // Per session; a second start finds the first by this exact name.
    static constexpr std::wstring_view kDefaultName = L"Local\\OrvaneStudio.Lumadrop";

    explicit WinSingleInstance(std::wstring_view name = kDefaultName);
    ~WinSingleInstance();
    WinSingleInstance(const WinSingleInstance&) = delete;
    WinSingleInstance& operator=(const WinSingleInstance&) = delete;

    Status status() const { return _status; }
    bool isFirst() const { return _status == Status::First; }

private:
    void* _handle = nullptr;
    Status _status = Status::Failed;
};

} // namespace lumadrop
