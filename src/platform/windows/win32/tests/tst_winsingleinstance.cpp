#include "TestHarness.h"
#include "WinSingleInstance.h"

#include <windows.h>

#include <memory>
#include <string>

using namespace lumadrop;

namespace {

// A name of this test process's own, so a concurrent run elsewhere in the session cannot interfere.
std::wstring privateName() { return L"Local\\OrvaneStudio.Lumadrop.Test." + std::to_wstring(GetCurrentProcessId()); }

void secondHolderSeesTheFirst() {
    const std::wstring name = privateName();
    auto first = std::make_unique<WinSingleInstance>(name);
    CHECK_EQ(first->status(), WinSingleInstance::Status::First);
    CHECK(first->isFirst());
    {
        WinSingleInstance second(name);
        CHECK_EQ(second.status(), WinSingleInstance::Status::AlreadyRunning);
        CHECK(!second.isFirst());
    }
    // The second holder closing its handle must not free the name while the first still holds it.
    CHECK_EQ(WinSingleInstance(name).status(), WinSingleInstance::Status::AlreadyRunning);

    first.reset();
    CHECK_EQ(WinSingleInstance(name).status(), WinSingleInstance::Status::First);
}

void defaultNameIsTheApplicationsOwn() {
    CHECK(WinSingleInstance::kDefaultName == L"Local\\OrvaneStudio.Lumadrop");
    // The application itself may be running in this session, so only the second holder is certain.
    WinSingleInstance first;
    WinSingleInstance second;
    CHECK(first.status() != WinSingleInstance::Status::Failed);
    CHECK_EQ(second.status(), WinSingleInstance::Status::AlreadyRunning);
    // The system knows the mutex by exactly that name, which is what an older or newer build looks for.
    HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\OrvaneStudio.Lumadrop");
    CHECK(opened != nullptr);
    if (opened != nullptr)
        CloseHandle(opened);
}

void invalidNameFails() {
    // Backslashes are reserved beyond the namespace prefix.
    WinSingleInstance broken(L"Local\\a\\b");
    CHECK_EQ(broken.status(), WinSingleInstance::Status::Failed);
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
