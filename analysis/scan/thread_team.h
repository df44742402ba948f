// Helper threads of one scan workspace, shared by every threaded step of
// its scans: started when first needed, kept while the workspace lives (a
// trajectory has many frames), stopped and joined when it goes.
#pragma once

#include <memory>

struct TeamState;

struct ThreadTeam {
    std::unique_ptr<TeamState> state;
    ThreadTeam();
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;
};

// Runs job(context, 0) on this thread and job(context, 1), job(context, 2),
// ... on up to `count` helpers of team; returns when all of them are done.
// Helpers that cannot be started are done without; a count of 0 or less
// runs job here alone. One call at a time per team.
void together(ThreadTeam& team, void (*job)(void* context, int self), void* context, int count);

// Starts helpers until `count` of them run (fewer when no more can be
// started); returns how many of the first `count` run.
int startHelpers(ThreadTeam& team, int count);

// Processors this process may run on (at least 1).
int availableProcessors();
