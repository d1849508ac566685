#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumadrop::win32::Win32StartupRegistration {

inline constexpr std::wstring_view kRunKey = L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::wstring_view kRunSubKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::wstring_view kValueName = L"Lumadrop";
// Tells the application it was started by Windows at sign-in, so its window stays hidden.
inline constexpr std::wstring_view kStartupArgument = L"--startup";
// reg.exe finishes in milliseconds; a tool that hangs must not hold the caller forever.
inline constexpr std::chrono::milliseconds kRegToolTimeout{30000};

// The data of the Run value: the quoted executable path followed by the start-up argument.
std::wstring startupCommand(std::wstring_view executablePath);

// The arguments given to reg.exe (without the program name) to register or unregister the start at sign-in.
std::vector<std::wstring> regArguments(bool enable, std::wstring_view executablePath);

// Quotes one argument so that CommandLineToArgvW and the C runtime's parser give it back unchanged.
std::wstring quoteArgument(std::wstring_view argument);

// A complete command line: the program path (quoted when needed) followed by the quoted arguments.
std::wstring commandLine(std::wstring_view program, const std::vector<std::wstring>& arguments);

// Runs a console program without a window and waits for it; the exit code, or nullopt when it could not be
// started, could not be waited for, or outlived the time-out (it is then terminated).
std::optional<unsigned long> runHidden(const std::wstring& program, const std::vector<std::wstring>& arguments,
                                       std::chrono::milliseconds timeout = kRegToolTimeout);

// The full path of reg.exe in the system folder, so that no reg.exe beside the application or in the
// current folder is picked up instead.
std::optional<std::wstring> regToolPath();

// Runs reg.exe with the given arguments: true when it exits with status 0.
bool runRegTool(const std::vector<std::wstring>& arguments);

// Registers (enable) or removes the start at sign-in for the given executable. Removing a registration
// that is already gone counts as success.
bool setWindowsStartup(bool enable, std::wstring_view executablePath);

// The same for the running executable.
bool setWindowsStartup(bool enable);

// The full path of the running executable, also when it is longer than MAX_PATH.
std::optional<std::wstring> currentExecutablePath();

} // namespace lumadrop::win32::Win32StartupRegistration
