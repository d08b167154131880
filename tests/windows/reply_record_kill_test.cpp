// The kept reply record under a kill at any moment, on Windows: this program
// starts itself as the child that records, and ends it with TerminateProcess.
#include "record_kill.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

namespace {

constexpr char kChildFlag[] = "--record-until-killed";

// The child that records into `path`, its reports coming out of `reports`.
struct Child {
  PROCESS_INFORMATION process{};
  HANDLE reports = nullptr;

  bool Start(const std::string& path) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE write = nullptr;
    if (!::CreatePipe(&reports, &write, &inherited, 0)) return false;
    ::SetHandleInformation(reports, HANDLE_FLAG_INHERIT, 0);
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" " +
                        std::wstring(kChildFlag, kChildFlag + std::strlen(kChildFlag)) + L" \"" +
                        std::wstring(path.begin(), path.end()) + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = write;
    start.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    start.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    const bool started =
        ::CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process);
    ::CloseHandle(write);  // the child's alone now: the reports end when it does
    return started;
  }
  // The next report, or 0 once the child is gone.
  int Next() {
    int n = 0;
    DWORD got = 0;
    return ::ReadFile(reports, &n, sizeof n, &got, nullptr) && got == sizeof n ? n : 0;
  }
  ~Child() {
    if (process.hProcess != nullptr) {
      ::TerminateProcess(process.hProcess, 1);
      ::WaitForSingleObject(process.hProcess, INFINITE);
      ::CloseHandle(process.hProcess);
      ::CloseHandle(process.hThread);
    }
    if (reports != nullptr) ::CloseHandle(reports);
  }
};

using RecordFileUnderKill = RecordFile;

TEST_F(RecordFileUnderKill, AKillAtAnyMomentLosesNoEntryWrittenBeforeIt) {
  ExpectNoEntryLostToAKill(path, [this](int afterMs, int& kept) {
    Child child;
    ASSERT_TRUE(child.Start(path)) << ::GetLastError();
    // A process takes long to start here: the moments count from its first entry.
    kept = child.Next();
    ASSERT_GT(kept, 0) << "the child recorded nothing";
    ::Sleep(afterMs);
    ASSERT_TRUE(::TerminateProcess(child.process.hProcess, 9));
    ASSERT_EQ(::WaitForSingleObject(child.process.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeProcess(child.process.hProcess, &code);
    ASSERT_EQ(code, 9u);  // ended by the kill, not by a failure of its own
    while (const int n = child.Next()) kept = n;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0) {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    return RecordUntilKilled(argv[2], [out](int i) {
      DWORD put = 0;
      return ::WriteFile(out, &i, sizeof i, &put, nullptr) && put == sizeof i;
    });
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
