// Collects the stand-in's children that have become this process's own.
//
// A child is started through a middle process that exits at once, so it
// passes to the nearest reaper: usually not this process, and then its end
// is none of ours. But a process can be that reaper itself, as PID 1 of a
// PID namespace (a host that is a container's first process) or as a child
// subreaper (PR_SET_CHILD_SUBREAPER); then no one else waits for the child,
// and it would stay behind as a zombie once it ends. For such children a
// thread of the stand-in waits on their pidfds and collects each one as it
// ends, however long after its handles were closed. The thread starts at
// the first such child and ends when it has none left; a process that is
// not its own reaper never starts it.
//
// The thread is stopped and joined when the library is unloaded or the
// process exits, so no code of the library runs after that: children that
// still run then are no longer watched, and stay behind as zombies once
// they end, until this process itself ends. A process forked without exec
// inherits no thread and no child to collect, and may not call in until it
// execs (no lock of the library has fork handlers).
#ifndef NUXO_PLATFORM_LINUX_REAPER_H_
#define NUXO_PLATFORM_LINUX_REAPER_H_

namespace nuxo {
namespace standin {

// pidfd names a child started through a middle process that has been
// waited for (so the child has passed to its reaper). If the child is now
// this process's own, a copy of pidfd goes to the collecting thread, or,
// should it have ended already, it is collected at once; otherwise nothing
// happens. Never waits for the child. pidfd stays the caller's.
void collectIfOwnChild(int pidfd);

}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_REAPER_H_
