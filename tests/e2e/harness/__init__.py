"""The end-to-end harness: a Wine session per architecture, application folders configured
by the real tool, and readers for what the launcher and the helper programs leave behind."""
