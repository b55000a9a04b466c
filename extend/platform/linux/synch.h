// Slim reader/writer locks, taken exclusively, as the identity code uses them.
//
//   SRWLOCK_INIT, AcquireSRWLockExclusive, ReleaseSRWLockExclusive
//
// A lock made with SRWLOCK_INIT is ready at once, needs no clean-up, and so
// stays usable while the process's statics are torn down. It registers no
// fork handler.
#ifndef NUXO_PLATFORM_LINUX_SYNCH_H_
#define NUXO_PLATFORM_LINUX_SYNCH_H_

#include <pthread.h>

#include "platform/linux/types.h"

typedef struct {
  pthread_mutex_t mutex;
} SRWLOCK, *PSRWLOCK;

#define SRWLOCK_INIT {PTHREAD_MUTEX_INITIALIZER}

inline VOID WINAPI AcquireSRWLockExclusive(PSRWLOCK SRWLock) { pthread_mutex_lock(&SRWLock->mutex); }
inline VOID WINAPI ReleaseSRWLockExclusive(PSRWLOCK SRWLock) { pthread_mutex_unlock(&SRWLock->mutex); }

#endif  // NUXO_PLATFORM_LINUX_SYNCH_H_
