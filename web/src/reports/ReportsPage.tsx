export { ReportsPage } from './view/ReportsPage';
