// The application of the host runtime test: it greets with the configured greeting and its
// arguments, and leaves a thread that is no daemon to finish after main, which ends the
// process with System.exit when given --exit CODE.
public class Hello {
    public static void main(String[] args) throws Exception {
        System.out.println(System.getProperty("hello.greeting", "Hi") + " from the host runtime: " + String.join(" ", args));
        System.out.println("home: " + System.getProperty("hello.home"));
        int code = -1;
        for (int i = 0; i + 1 < args.length; i++)
            if (args[i].equals("--exit")) code = Integer.parseInt(args[i + 1]);
        final int exitCode = code;
        Thread worker = new Thread(() -> {
            try {
                Thread.sleep(300);
            } catch (InterruptedException e) {
                return;
            }
            System.out.println("worker done");
            System.out.flush();
            if (exitCode >= 0) System.exit(exitCode);
        });
        worker.start();
        System.out.println("main done");
    }
}
