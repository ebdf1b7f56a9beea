// The pages of the console in the order of the navigation. A page is
// { path, title, allowed(state), render(ctx), leave?(state) }; the console offers only the pages
// that the user's role allows.
import { page as apiKeys } from "./apikeys.js";
import { page as logs } from "./logs.js";
import { page as profile } from "./profile.js";
import { page as roles } from "./roles.js";
import { page as scanners } from "./scanners.js";
import { page as users } from "./users.js";
import { page as workflows } from "./workflows.js";

export const PAGES = [workflows, users, roles, scanners, apiKeys, logs, profile];
