# Tests of services.
