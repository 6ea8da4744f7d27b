"""Local stand-in of the cloud service, for the tests and for a run on one machine."""
