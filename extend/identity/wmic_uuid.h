// The system UUID as the wmic command-line tool prints it.
#ifndef NUXO_IDENTITY_WMIC_UUID_H_
#define NUXO_IDENTITY_WMIC_UUID_H_

#include <cstdint>

namespace nuxo {

// How long the reader waits, after its 200 ms wait on the child, for the
// child's first output: a child that runs on without writing would
// otherwise hold the read for ever.
constexpr uint32_t kWmicOutputWaitMs = 10000;

// Runs "wmic csproduct get UUID" as a child process with its standard output
// and standard error on one pipe, reads once what the child has written (at
// most 10000 bytes, up to the first zero byte) and finds the header word
// "UUID". On success copies every byte after the header word, except LF, CR
// and space, to output, one after the other and without a terminator, and
// answers 1. output must have room for 9996 bytes (9997 for a caller that
// zero-fills it and reads it as text); it is written on success only.
//
// Answers 0 when the pipe cannot be made, the child cannot be started, the
// child ends or keeps silent (kWmicOutputWaitMs) without writing, the read
// fails or the header word is absent, and for a null output. The program is
// the system's own wmic (platform::wmiToolPath), never one from the current
// directory or the host's folder.
//
// Writes progress lines to standard output: "CreateProcess error" when the
// child cannot be started; otherwise "WaitForSingleObject begin",
// "WaitForSingleObject end", "ReadFile end", then after a successful read
// "111" and "222 <position of the header word, or -1>". Closes every handle
// it opened; the child itself is not ended and may run on. The child gets
// the pipe's write end but not its read end, so once the reader has
// returned a child's further writes fail rather than wait for a reader.
//
// Safe to call on several threads at once. A child inherits every
// inheritable handle of the process, so calls start their children one at
// a time: from the making of a call's pipe until the reader's copy of its
// write end is closed, which spans the start of its child, no other call
// makes a pipe or starts a child, and no child holds another call's pipe
// end. A call waits for at most the other calls' child starts; the waits
// on the children and the reads run alongside. This is the one lock the
// reader takes.
int32_t readWmicUuid(char* output);

}  // namespace nuxo

#endif  // NUXO_IDENTITY_WMIC_UUID_H_
