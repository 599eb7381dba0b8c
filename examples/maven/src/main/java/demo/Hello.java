// The example application: greets with the configured greeting and its arguments.
package demo;

public class Hello {
    public static void main(String[] args) {
        String greeting = System.getProperty("hello.greeting", "Hi");
        System.out.println(greeting + " from " + Hello.class.getPackage().getImplementationTitle() + " "
                + Hello.class.getPackage().getImplementationVersion() + ", " + String.join(" ", args));
    }
}
