/* The job files of the test and benchmark drivers: "key\tvalue" lines, read whole and cut
   into lines once; a key may appear on several lines (jobValueAt walks them in order). */
#ifndef PVX_JOB_H
#define PVX_JOB_H

#include <windows.h>
#include <stdlib.h>
#include <string.h>

static char jobText[262144];
static char *jobLines[256];
static int jobLineCount;

static int readJob(const char *path)
{
    DWORD length = 0;
    char *line = jobText;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    ReadFile(file, jobText, sizeof jobText - 1, &length, NULL);
    CloseHandle(file);
    jobText[length] = 0;
    while (*line && jobLineCount < (int)(sizeof jobLines / sizeof jobLines[0])) {
        char *next = strchr(line, '\n');
        jobLines[jobLineCount++] = line;
        if (!next)
            break;
        *next = 0;
        if (next > line && next[-1] == '\r')
            next[-1] = 0;
        line = next + 1;
    }
    return 1;
}

/* The value of the nth line (0-based) with this key, or NULL. */
static const char *jobValueAt(const char *key, int nth)
{
    size_t keyLength = strlen(key);
    int i;
    for (i = 0; i < jobLineCount; ++i)
        if (strncmp(jobLines[i], key, keyLength) == 0 && jobLines[i][keyLength] == '\t' && nth-- == 0)
            return jobLines[i] + keyLength + 1;
    return NULL;
}

static const char *jobValue(const char *key) { return jobValueAt(key, 0); }

static DWORD jobNumber(const char *key, DWORD fallback)
{
    const char *value = jobValue(key);
    return value ? (DWORD)strtoul(value, NULL, 10) : fallback;
}

#endif
