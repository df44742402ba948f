#include "ending_signals.h"

#include <pthread.h>

#include <initializer_list>

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF})
        sigaddset(&set, s);
    return set;
}

void holdEndingSignals() {
    const sigset_t set = endingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}
