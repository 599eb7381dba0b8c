// The Windows file version from a project version: its leading numbers, four of them.
package org.pravonix.maven;

import java.util.regex.Matcher;
import java.util.regex.Pattern;

final class Versions {
    private static final Pattern LEADING_NUMBERS = Pattern.compile("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?(?:\\.(\\d+))?");

    private Versions() {}

    /** "1.4.2-SNAPSHOT" gives "1.4.2.0"; a version without leading numbers is passed on as it
     *  is, for the tool to report. */
    static String fileVersion(String projectVersion) {
        Matcher matcher = LEADING_NUMBERS.matcher(projectVersion);
        if (!matcher.find()) return projectVersion;
        StringBuilder version = new StringBuilder();
        for (int group = 1; group <= 4; group++) {
            if (group > 1) version.append('.');
            version.append(matcher.group(group) == null ? "0" : matcher.group(group));
        }
        return version.toString();
    }
}
