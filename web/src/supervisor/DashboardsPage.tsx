export { DashboardsPage } from './canvas/DashboardsPage';
