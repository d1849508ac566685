#include "TestHarness.h"
#include "Win32SingleInstance.h"

#include <windows.h>

#include <memory>
#include <string>

using namespace lumadrop;
using namespace lumadrop::win32;

namespace {

// A name of this test process's own, so a concurrent run elsewhere in the session cannot interfere.
std::wstring privateName() { return L"Local\\OrvaneStudio.Lumadrop.Test." + std::to_wstring(GetCurrentProcessId()); }

void secondHolderSeesTheFirst() {
    const std::wstring name = privateName();
    auto first = std::make_unique<Win32SingleInstance>(name);
    CHECK_EQ(first->status(), Win32SingleInstance::Status::First);
    CHECK(first->isFirst());
    {
        Win32SingleInstance second(name);
        CHECK_EQ(second.status(), Win32SingleInstance::Status::AlreadyRunning);
        CHECK(!second.isFirst());
    }
    // The second holder closing its handle must not free the name while the first still holds it.
    CHECK_EQ(Win32SingleInstance(name).status(), Win32SingleInstance::Status::AlreadyRunning);

    first.reset();
    CHECK_EQ(Win32SingleInstance(name).status(), Win32SingleInstance::Status::First);
}

void defaultNameIsTheApplicationsOwn() {
    CHECK(Win32SingleInstance::kDefaultName == L"Local\\OrvaneStudio.Lumadrop");
    // The application itself may be running in this session, so only the second holder is certain.
    Win32SingleInstance first;
    Win32SingleInstance second;
    CHECK(first.status() != Win32SingleInstance::Status::Failed);
    CHECK_EQ(second.status(), Win32SingleInstance::Status::AlreadyRunning);
    // The system knows the mutex by exactly that name, which is what an older or newer build looks for.
    HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\OrvaneStudio.Lumadrop");
    CHECK(opened != nullptr);
    if (opened != nullptr)
        CloseHandle(opened);
}

void invalidNameFails() {
    // Backslashes are reserved beyond the namespace prefix.
    Win32SingleInstance broken(L"Local\\a\\b");
    CHECK_EQ(broken.status(), Win32SingleInstance::Status::Failed);
    CHECK(!broken.isFirst());
}

} // namespace

int main() {
    return test::runAll({
        {"secondHolderSeesTheFirst", secondHolderSeesTheFirst},
        {"defaultNameIsTheApplicationsOwn", defaultNameIsTheApplicationsOwn},
        {"invalidNameFails", invalidNameFails},
    });
}
