# Sources of services.
