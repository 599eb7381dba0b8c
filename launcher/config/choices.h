// The named choices of four configuration values: the runtime preference, the sources of
// the installed-runtime search, the priority classes and the failure message's icon. The launcher acts on them,
// `pravonix wrap` reads their names, `show` writes them back, and a test holds
// docs/configuration.md and the README to these tables.
#pragma once

// RuntimePreference (18): which of a vendor's two keys the classic search reads, in which
// order. The launcher reads any other number as PreferJreFirst does.
enum KeyPreference {
    PreferJreOnly = 0,
    PreferJreFirst = 1,
    PreferJdkFirst = 2,
    PreferJdkOnly = 3,
};

struct PreferenceName {
    const char* name;  // as runtime.preference takes it
    KeyPreference preference;
};

constexpr PreferenceName preferenceNames[] = {
    {"jre-only", PreferJreOnly},
    {"jre-first", PreferJreFirst},
    {"jdk-first", PreferJdkFirst},
    {"jdk-only", PreferJdkOnly},
};

// RuntimeSearch (105): the sources a search may name, in the order of this enum.
enum RuntimeSource {
    SourceJavaSoft,   // the classic JavaSoft and IBM keys, ordered by the preference
    SourceJavaSoft9,  // Oracle since Java 9
    SourceAdoptium,   // Eclipse Temurin and AdoptOpenJDK
    SourceMicrosoft,
    SourceZulu,
    SourceLiberica,
    SourceSemeru,
    SourceJavaHome,   // the JAVA_HOME variable, not the registry
    RuntimeSourceCount
};

// The name of each source, as runtime.search takes it and the debug log shows it.
constexpr const char* runtimeSourceNames[RuntimeSourceCount] = {
    "javasoft", "javasoft-9", "adoptium", "microsoft", "zulu", "liberica", "semeru", "java_home",
};

constexpr bool everySourceHasAName() {
    for (const char* name : runtimeSourceNames)
        if (!name) return false;
    return true;
}
static_assert(everySourceHasAName(), "a runtime source without a name");

// MessageIcon (115): the icons a failure message may show, as MessageBox's MB_ICON* styles.
// A box with an icon is also brought to the foreground (MB_SETFOREGROUND). Any other name,
// or none, shows the plain box.
struct MessageIconName {
    const char* name;  // as messages.icon takes it
    unsigned style;
};

constexpr MessageIconName messageIcons[] = {
    {"error", 0x10},        // MB_ICONERROR
    {"warning", 0x30},      // MB_ICONWARNING
    {"information", 0x40},  // MB_ICONINFORMATION
};

// PriorityClass (20): the six priority classes of process creation, the only creation flags
// the child gets; 0 leaves the choice to the system.
struct PriorityClassName {
    const char* name;  // as application.priority takes it
    unsigned long flag;
};

constexpr PriorityClassName priorityClasses[] = {
    {"idle", 0x40},            // IDLE_PRIORITY_CLASS
    {"below-normal", 0x4000},  // BELOW_NORMAL_PRIORITY_CLASS
    {"normal", 0x20},          // NORMAL_PRIORITY_CLASS
    {"above-normal", 0x8000},  // ABOVE_NORMAL_PRIORITY_CLASS
    {"high", 0x80},            // HIGH_PRIORITY_CLASS
    {"realtime", 0x100},       // REALTIME_PRIORITY_CLASS
};
