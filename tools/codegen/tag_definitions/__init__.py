"""The tag definition file: its model, its checks and the generator passes that read it."""
