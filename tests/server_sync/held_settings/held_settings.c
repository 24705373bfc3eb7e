/* A disk on which the program's settings file arrives late: loaded with LD_PRELOAD, it holds
 * every rename or link onto the file named by VELORIN_HELD_SETTINGS_FILE while the file named by
 * VELORIN_HELD_SETTINGS_GATE exists (at most ten minutes), as a slow disk holds a save's final
 * step. Everything else passes straight through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void holdIfSettings(const char* target)
{
    const char* file = getenv("VELORIN_HELD_SETTINGS_FILE");
    const char* gate = getenv("VELORIN_HELD_SETTINGS_GATE");
    if (!file || !gate || !target || strcmp(target, file) != 0)
        return;
    const struct timespec pause = {0, 20 * 1000 * 1000};
    for (int waited = 0; waited < 30000 && access(gate, F_OK) == 0; ++waited)
        nanosleep(&pause, NULL);
}

int rename(const char* from, const char* to)
{
    holdIfSettings(to);
    int (*real)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    holdIfSettings(to);
    int (*real)(int, const char*, int, const char*) = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    holdIfSettings(to);
    int (*real)(int, const char*, int, const char*, unsigned int)
        = (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
    return real(fromDir, from, toDir, to, flags);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    holdIfSettings(to);
    int (*real)(int, const char*, int, const char*, int) = (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
    return real(fromDir, from, toDir, to, flags);
}
