#include "Win32StartupRegistration.h"

#include <windows.h>

#include <algorithm>

namespace lumadrop::win32::Win32StartupRegistration {

namespace {

// The longest path Windows can hand back, terminating NUL included.
constexpr DWORD kMaxPathLength = 32768;

bool needsQuoting(std::wstring_view argument) {
    return argument.empty() || argument.find_first_of(L" \t\n\v\"") != std::wstring_view::npos;
}

bool runValueExists() {
    const std::wstring subKey(kRunSubKey);
    const std::wstring valueName(kValueName);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), valueName.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr);
    return status != ERROR_FILE_NOT_FOUND;
}

} // namespace

std::wstring startupCommand(std::wstring_view executablePath) {
    std::wstring command = L"\"";
    command += executablePath;
    command += L"\" ";
    command += kStartupArgument;
    return command;
}

std::vector<std::wstring> regArguments(bool enable, std::wstring_view executablePath) {
    if (enable) {
        return {L"add", std::wstring(kRunKey),          L"/v", std::wstring(kValueName), L"/t", L"REG_SZ",
                L"/d",  startupCommand(executablePath), L"/f"};
    }
    return {L"delete", std::wstring(kRunKey), L"/v", std::wstring(kValueName), L"/f"};
}

std::wstring quoteArgument(std::wstring_view argument) {
    if (!needsQuoting(argument)) {
        return std::wstring(argument);
    }
    // Backslashes are literal unless they precede a quote: then each one is doubled, and a quote that is
    // part of the text gets one more to escape it. The closing quote counts as such a quote too.
    std::wstring quoted = L"\"";
    std::size_t pendingBackslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++pendingBackslashes;
            continue;
        }
        if (c == L'"') {
            quoted.append(pendingBackslashes * 2 + 1, L'\\');
        } else {
            quoted.append(pendingBackslashes, L'\\');
        }
        pendingBackslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(pendingBackslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring commandLine(std::wstring_view program, const std::vector<std::wstring>& arguments) {
    // The program name is parsed by other rules (no escapes): a path never contains a quote, so plain
    // quotes around it are enough.
    std::wstring line;
    if (program.find_first_of(L" \t") != std::wstring_view::npos) {
        line = L"\"";
        line += program;
        line += L"\"";
    } else {
        line = program;
    }
    for (const std::wstring& argument : arguments) {
        line += L' ';
        line += quoteArgument(argument);
    }
    return line;
}

std::optional<unsigned long> runHidden(const std::wstring& program, const std::vector<std::wstring>& arguments,
                                       std::chrono::milliseconds timeout) {
    std::wstring line = commandLine(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process)) {
        return std::nullopt;
    }
    CloseHandle(process.hThread);
    std::optional<unsigned long> exitCode;
    const DWORD waited = WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout.count()));
    if (waited == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) {
            exitCode = code;
        }
    } else {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hProcess);
    return exitCode;
}

std::optional<std::wstring> regToolPath() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return std::nullopt;
    }
    return std::wstring(buffer, length) + L"\\reg.exe";
}

bool runRegTool(const std::vector<std::wstring>& arguments) {
    const std::optional<std::wstring> tool = regToolPath();
    if (!tool) {
        return false;
    }
    const std::optional<unsigned long> exitCode = runHidden(*tool, arguments);
    return exitCode && *exitCode == 0;
}

bool setWindowsStartup(bool enable, std::wstring_view executablePath) {
    if (runRegTool(regArguments(enable, executablePath))) {
        return true;
    }
    // reg.exe also fails when there is nothing to delete; the goal is reached all the same.
    return !enable && !runValueExists();
}

bool setWindowsStartup(bool enable) {
    if (!enable) {
        return setWindowsStartup(false, {});
    }
    const std::optional<std::wstring> executable = currentExecutablePath();
    return executable && setWindowsStartup(true, *executable);
}

std::optional<std::wstring> currentExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) {
            return std::nullopt;
        }
        if (length < size) {
            buffer.resize(length);
            return buffer;
        }
        // The path was cut short to fit the buffer.
        if (size >= kMaxPathLength) {
            return std::nullopt;
        }
        buffer.resize(std::min<DWORD>(size * 2, kMaxPathLength));
    }
}

} // namespace lumadrop::win32::Win32StartupRegistration
