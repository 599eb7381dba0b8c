// The goal pravonix:wrap: runs `pravonix wrap` on the project's configuration with the
// project's jar and version, and attaches the executable to the project as an artifact.
package org.pravonix.maven;

import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

import org.apache.maven.plugin.AbstractMojo;
import org.apache.maven.plugin.MojoExecutionException;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugins.annotations.Component;
import org.apache.maven.plugins.annotations.LifecyclePhase;
import org.apache.maven.plugins.annotations.Mojo;
import org.apache.maven.plugins.annotations.Parameter;
import org.apache.maven.project.MavenProject;
import org.apache.maven.project.MavenProjectHelper;

/** Writes the project's Windows executable with pravonix and attaches it as type exe. */
@Mojo(name = "wrap", defaultPhase = LifecyclePhase.PACKAGE, threadSafe = true)
public class WrapMojo extends AbstractMojo {
    /** The pravonix configuration (TOML). */
    @Parameter(property = "pravonix.config", defaultValue = "${project.basedir}/src/main/pravonix/pravonix.toml")
    private File config;

    /** The executable to write. */
    @Parameter(property = "pravonix.output",
               defaultValue = "${project.build.directory}/${project.build.finalName}.exe")
    private File output;

    /** The jar to embed in the executable; by default the project's main artifact. Either is
     *  embedded only when the configuration names no jar, main class or jar to embed itself. */
    @Parameter(property = "pravonix.embedJar")
    private File embedJar;

    /** Whether a jar is embedded at all; false leaves the jar or class path to the configuration. */
    @Parameter(property = "pravonix.embed", defaultValue = "true")
    private boolean embed;

    /** Configuration keys set from the build, such as {@code <messages.title>My App</messages.title>}:
     *  each becomes {@code --set KEY=VALUE} and wins over the file and the project's version and jar. */
    @Parameter
    private Map<String, String> overrides;

    /** The pravonix tool: a path, or a name looked up on PATH. */
    @Parameter(property = "pravonix.tool", defaultValue = "pravonix")
    private String tool;

    /** The launcher to copy; by default the one the tool finds beside itself. */
    @Parameter(property = "pravonix.launcher")
    private File launcher;

    /** The classifier of the attached executable. */
    @Parameter(property = "pravonix.classifier", defaultValue = "windows")
    private String classifier;

    /** Skips the goal. */
    @Parameter(property = "pravonix.skip", defaultValue = "false")
    private boolean skip;

    @Parameter(defaultValue = "${project}", readonly = true, required = true)
    private MavenProject project;

    @Component
    private MavenProjectHelper projectHelper;

    @Override
    public void execute() throws MojoExecutionException, MojoFailureException {
        if (skip) {
            getLog().info("pravonix:wrap skipped");
            return;
        }
        List<String> command = command();
        getLog().debug("Running " + String.join(" ", command));
        ToolRun run = runTool(command);
        for (String line : run.messages) getLog().info(line);
        if (run.exitCode != 0) {
            // The tool's own lines are the build's failure message; Maven prints it once.
            String message = String.join("\n", run.errors).trim();
            if (run.exitCode == 2) {
                throw new MojoExecutionException("pravonix refused its command line: " + message);
            }
            throw new MojoFailureException(message.isEmpty() ? "pravonix failed with exit code " + run.exitCode
                                                             : message);
        }
        for (String line : run.errors) getLog().warn(line);
        projectHelper.attachArtifact(project, "exe", classifier, output);
    }

    private List<String> command() {
        List<String> command = new ArrayList<>();
        command.add(tool);
        command.add("wrap");
        command.add(config.getAbsolutePath());
        command.add("-o");
        command.add(output.getAbsolutePath());
        if (launcher != null) {
            command.add("--launcher");
            command.add(launcher.getAbsolutePath());
        }
        // The tool decides, by its own reading of the file, where a default applies: the
        // project's version and jar only where the file (and the overrides) give none.
        for (Map.Entry<String, String> entry : defaults().entrySet()) {
            command.add("--default");
            command.add(entry.getKey() + "=" + entry.getValue());
        }
        if (overrides != null) {
            for (Map.Entry<String, String> entry : overrides.entrySet()) {
                command.add("--set");
                command.add(entry.getKey() + "=" + (entry.getValue() == null ? "" : entry.getValue()));
            }
        }
        return command;
    }

    // The project's version, and its jar to embed, which the tool applies only where the
    // file names no jar, main class or jar to embed of its own.
    private Map<String, String> defaults() {
        Map<String, String> defaults = new LinkedHashMap<>();
        String version = project.getVersion();
        defaults.put("version.file_version", Versions.fileVersion(version));
        defaults.put("version.product_version", version);
        if (embed) {
            File jar = jarToEmbed();
            if (jar != null) defaults.put("application.embed_jar", jar.getAbsolutePath());
        }
        return defaults;
    }

    // The jar named with <embedJar>, else the project's artifact once the jar plugin has
    // written it; none before that, when the tool says what the file lacks if it needs one.
    private File jarToEmbed() {
        if (embedJar != null) return embedJar;
        File artifact = project.getArtifact().getFile();
        if (artifact == null || !artifact.isFile()) {
            getLog().debug("pravonix:wrap: the project has no jar yet; none is offered to embed");
            return null;
        }
        return artifact;
    }

    private static final class ToolRun {
        int exitCode;
        final List<String> messages = new ArrayList<>();
        final List<String> errors = new ArrayList<>();
    }

    private ToolRun runTool(List<String> command) throws MojoExecutionException {
        ProcessBuilder builder = new ProcessBuilder(command).directory(project.getBasedir());
        ToolRun run = new ToolRun();
        try {
            Process process = builder.start();
            process.getOutputStream().close();
            Thread errors = new Thread(() -> readLines(process.getErrorStream(), run.errors));
            errors.start();
            readLines(process.getInputStream(), run.messages);
            errors.join();
            run.exitCode = process.waitFor();
        } catch (IOException e) {
            throw new MojoExecutionException("cannot run " + tool + ": " + e.getMessage()
                    + " (put pravonix on PATH or name it with <tool>)", e);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new MojoExecutionException("interrupted while pravonix ran", e);
        }
        return run;
    }

    private static void readLines(InputStream stream, List<String> lines) {
        try (BufferedReader reader = new BufferedReader(new InputStreamReader(stream, StandardCharsets.UTF_8))) {
            for (String line; (line = reader.readLine()) != null;) {
                synchronized (lines) {
                    lines.add(line);
                }
            }
        } catch (IOException e) {
            synchronized (lines) {
                lines.add("(the tool's output could not be read: " + e.getMessage() + ")");
            }
        }
    }
}
