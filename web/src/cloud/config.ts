// Where the cloud account lives: the hosted backend's project address and its publishable key, both
// build settings. Every cloud operation first asks `cloudConfigured`.
import { BACKEND_HOST, BACKEND_KEY } from "../generated/buildSettings";
import { SITE_PRIMARY } from "../site/sites";

export const PROJECT_URL = `https://${BACKEND_HOST}`;
export const PUBLISHABLE_KEY: string = BACKEND_KEY;

// The sign-in's return address on the product site; its page hands the result back as "mlg://auth".
export const AUTH_REDIRECT = `${SITE_PRIMARY}/auth/callback.html`;

// The client library's own name for the stored session (its default for this project address, named
// here so that signing out can check the session really left the file).
export const SESSION_KEY = `sb-${BACKEND_HOST.split(".")[0]}-auth-token`;

export const cloudConfigured = (): boolean => PUBLISHABLE_KEY.trim() !== "";

// The address of a backend function.
export const functionsAddress = (name: string): string => `${PROJECT_URL}/functions/v1/${name}`;
