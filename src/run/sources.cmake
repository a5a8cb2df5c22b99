# Sources of run.
