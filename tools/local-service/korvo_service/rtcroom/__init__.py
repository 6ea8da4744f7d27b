"""The local RTC room that the stand-in RTC SDKs join instead of a vendor's cloud."""
